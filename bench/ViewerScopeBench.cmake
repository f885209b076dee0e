add_executable(ViewerScopeBench "${CMAKE_CURRENT_LIST_DIR}/ViewerScopeBench.cpp")
target_compile_options(ViewerScopeBench PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(ViewerScopeBench PRIVATE RenderEngine PlatformMedia BenchSupport benchmark::benchmark)
