add_executable(CommandRoadBench "${CMAKE_CURRENT_LIST_DIR}/CommandRoadBench.cpp")
target_compile_options(CommandRoadBench PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(CommandRoadBench PRIVATE OrvantaAPI BenchSupport benchmark::benchmark benchmark::benchmark_main)
