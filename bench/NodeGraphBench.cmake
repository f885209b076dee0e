add_executable(NodeGraphBench "${CMAKE_CURRENT_LIST_DIR}/NodeGraphBench.cpp")
target_compile_options(NodeGraphBench PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(NodeGraphBench PRIVATE EffectsEngine PlatformImaging BenchSupport benchmark::benchmark)
