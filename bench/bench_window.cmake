qz_benchmark(bench_window ${CMAKE_CURRENT_SOURCE_DIR}/bench_window.cpp qz_ui)
# The bare window that bench/startup.sh and bench/idle.sh measure the editor against.
add_executable(bare_window ${CMAKE_CURRENT_SOURCE_DIR}/bare_window.cpp)
target_link_libraries(bare_window PRIVATE Qt6::Widgets)
