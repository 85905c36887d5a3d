qz_fuzz_target(fuzz_scenario ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_scenario.cpp qz_library)
