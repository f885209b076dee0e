# collaboration-bench: the replicated array on an editing trace (collaboration-vs-yjs.sh runs Yjs on the same
# trace), and operations per second and latency between two engines through a relay on 127.0.0.1.
add_executable(CollaborationBench "${CMAKE_CURRENT_LIST_DIR}/CollaborationBench.cpp"
                                  "${PROJECT_SOURCE_DIR}/Tests/Support/WebSocketRelay.cpp")
target_compile_options(CollaborationBench PRIVATE ${ORVANTA_WARNINGS})
target_compile_definitions(CollaborationBench PRIVATE BOOST_BEAST_USE_STD_STRING_VIEW)
target_include_directories(CollaborationBench PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
target_link_libraries(CollaborationBench PRIVATE OrvantaAPI Boost::headers Threads::Threads)
set_target_properties(CollaborationBench PROPERTIES OUTPUT_NAME collaboration-bench RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/tools")
