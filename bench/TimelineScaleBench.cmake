# The editor at 1,000 / 10,000 / 100,000 clips: edits, the program player's rebuild, save and load next
# to Python's json module on the same project file.
add_executable(TimelineScaleBench ${CMAKE_CURRENT_LIST_DIR}/TimelineScaleBench.cpp)
target_compile_options(TimelineScaleBench PRIVATE ${ORVANTA_WARNINGS})
target_compile_definitions(TimelineScaleBench PRIVATE JSON_PEER_PATH="${CMAKE_CURRENT_LIST_DIR}/project_json_peer.py")
target_link_libraries(TimelineScaleBench PRIVATE OrvantaAPI BenchSupport benchmark::benchmark)
