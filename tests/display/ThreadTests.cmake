# SPDX-License-Identifier: LGPL-2.1-or-later
# Tests of the display's threaded code that also run under the thread sanitizer: the waveform-cache
# worker on its own (no Qt). Included by tests/display/CMakeLists.txt and, in the thread-sanitizer
# build, by tests/CMakeLists.txt.
set(_display_tests_dir ${CMAKE_CURRENT_LIST_DIR})
add_executable(display_cache_thread_tests ${_display_tests_dir}/CacheThreadTest.cpp
                                          ${PROJECT_SOURCE_DIR}/display/quavex/src/cache/CacheThread.cpp)
target_include_directories(display_cache_thread_tests PRIVATE ${PROJECT_SOURCE_DIR}/display/quavex/src)
target_link_libraries(display_cache_thread_tests PRIVATE audio tagwell GTest::gtest_main)
gtest_discover_tests(display_cache_thread_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)
# The component's side of the cache (events from the worker, cancelling, destruction while it
# runs) with Qt, on a real X server. Only in the thread-sanitizer build; the address-sanitizer
# build runs the same cases in display_component_tests.
if(QUAVEX_TSAN)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  add_executable(display_component_tsan_tests ${_display_tests_dir}/ComponentCacheTest.cpp
                                              ${_display_tests_dir}/TsanSuppressions.cpp)
  target_include_directories(display_component_tsan_tests PRIVATE ${_display_tests_dir})
  target_link_libraries(display_component_tsan_tests PRIVATE quavex Qt6::Test GTest::gtest_main)
  set_target_properties(display_component_tsan_tests PROPERTIES
                        CROSSCOMPILING_EMULATOR "xvfb-run;-a;-s;-screen 0 1280x800x24")
  gtest_discover_tests(display_component_tsan_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
endif()
