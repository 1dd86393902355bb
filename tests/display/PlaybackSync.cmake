# SPDX-License-Identifier: LGPL-2.1-or-later
# The board shared by the selection-end synchronisation and the window thread: plain C++ over the
# audio backend, so it also runs in the thread-sanitizer build (which builds no Qt code).
add_executable(display_playback_sync_tests
  ${CMAKE_CURRENT_LIST_DIR}/PlaybackSyncTest.cpp
  ${PROJECT_SOURCE_DIR}/display/quavex/src/playback/PlaybackSync.cpp)
target_include_directories(display_playback_sync_tests PRIVATE ${PROJECT_SOURCE_DIR}/display/quavex/src)
target_link_libraries(display_playback_sync_tests PRIVATE audio GTest::gtest_main)
gtest_discover_tests(display_playback_sync_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 120)
# The component's playback with Qt (the procedure on the engine thread, the record collected on
# the window thread), on a real X server. Only in the thread-sanitizer build; the address-sanitizer
# build runs the same cases in display_interaction_tests.
if(QUAVEX_TSAN)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  add_executable(display_playback_tsan_tests ${CMAKE_CURRENT_LIST_DIR}/PlaybackTest.cpp
                                             ${CMAKE_CURRENT_LIST_DIR}/TsanSuppressions.cpp)
  target_include_directories(display_playback_tsan_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(display_playback_tsan_tests PRIVATE quavex Qt6::Test GTest::gtest_main)
  set_target_properties(display_playback_tsan_tests PROPERTIES
                        CROSSCOMPILING_EMULATOR "xvfb-run;-a;-s;-screen 0 1280x800x24")
  gtest_discover_tests(display_playback_tsan_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
endif()
