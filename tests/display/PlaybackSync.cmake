# The board shared by the selection-end synchronisation and the window thread: plain C++ over the
# audio backend, so it also runs in the thread-sanitizer build (which builds no Qt code).
add_executable(display_playback_sync_tests
  ${CMAKE_CURRENT_LIST_DIR}/PlaybackSyncTest.cpp
  ${PROJECT_SOURCE_DIR}/display/src/PlaybackSync.cpp)
target_include_directories(display_playback_sync_tests PRIVATE ${PROJECT_SOURCE_DIR}/display/src)
target_link_libraries(display_playback_sync_tests PRIVATE audio GTest::gtest_main)
gtest_discover_tests(display_playback_sync_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 120)
