add_executable(GradeBench "${CMAKE_CURRENT_LIST_DIR}/GradeBench.cpp")
target_compile_options(GradeBench PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(GradeBench PRIVATE EffectsEngine PlatformImaging BenchSupport benchmark::benchmark)
