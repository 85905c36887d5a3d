qz_benchmark(bench_report ${CMAKE_CURRENT_SOURCE_DIR}/bench_report.cpp qz_report)
