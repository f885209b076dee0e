add_executable(CompositorBench "${CMAKE_CURRENT_LIST_DIR}/CompositorBench.cpp")
target_compile_options(CompositorBench PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(CompositorBench PRIVATE RenderEngine BenchSupport benchmark::benchmark)
