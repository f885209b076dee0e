# The editor with thousands of tracks: loading a project of N empty tracks and clearing it with a new project,
# next to Python's json module reading the same file.
add_executable(TrackCountBench ${CMAKE_CURRENT_LIST_DIR}/TrackCountBench.cpp)
target_compile_options(TrackCountBench PRIVATE ${ORVANTA_WARNINGS})
target_compile_definitions(TrackCountBench PRIVATE JSON_PEER_PATH="${CMAKE_CURRENT_LIST_DIR}/project_json_peer.py")
target_link_libraries(TrackCountBench PRIVATE OrvantaAPI BenchSupport benchmark::benchmark)
