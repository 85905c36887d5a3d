qz_benchmark(bench_runtime ${CMAKE_CURRENT_SOURCE_DIR}/bench_runtime.cpp qz_runtime)
