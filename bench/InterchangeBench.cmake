add_executable(InterchangeBench "${CMAKE_CURRENT_LIST_DIR}/InterchangeBench.cpp")
target_compile_options(InterchangeBench PRIVATE ${ORVANTA_WARNINGS})
target_compile_definitions(InterchangeBench PRIVATE ORVANTA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                                   INTERCHANGE_PEER="${CMAKE_CURRENT_LIST_DIR}/interchange_peer.py")
target_link_libraries(InterchangeBench PRIVATE InterchangeKit BenchSupport benchmark::benchmark)
