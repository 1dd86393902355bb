# Tests of the display's threaded code that also run under the thread sanitizer: the waveform-cache
# worker on its own (no Qt). Included by tests/display/CMakeLists.txt and, in the thread-sanitizer
# build, by tests/CMakeLists.txt.
set(_display_tests_dir ${CMAKE_CURRENT_LIST_DIR})
add_executable(display_cache_thread_tests ${_display_tests_dir}/CacheThreadTest.cpp
                                          ${PROJECT_SOURCE_DIR}/display/src/CacheThread.cpp)
target_include_directories(display_cache_thread_tests PRIVATE ${PROJECT_SOURCE_DIR}/display/src)
target_link_libraries(display_cache_thread_tests PRIVATE audio tagwell GTest::gtest_main)
gtest_discover_tests(display_cache_thread_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 300)
