add_executable(PluginBench "${CMAKE_CURRENT_LIST_DIR}/PluginBench.cpp")
target_compile_options(PluginBench PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(PluginBench PRIVATE PluginKit PlatformImaging benchmark::benchmark)
# The invert bundle is loaded for real: the bench exports the host's symbols to it (PluginKit/PluginEntryPoint.h).
set_target_properties(PluginBench PROPERTIES ENABLE_EXPORTS ON)
target_compile_definitions(PluginBench PRIVATE ORVANTA_SAMPLE_PLUGINS_DIR="${CMAKE_BINARY_DIR}/PlugIns")
add_dependencies(PluginBench SamplePlugins)
