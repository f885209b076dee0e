add_executable(TransitionBench "${CMAKE_CURRENT_LIST_DIR}/TransitionBench.cpp")
target_compile_options(TransitionBench PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(TransitionBench PRIVATE EffectsEngine PlatformImaging BenchSupport benchmark::benchmark)
