add_executable(ProgramWindowBench "${CMAKE_CURRENT_LIST_DIR}/ProgramWindowBench.cpp")
target_compile_options(ProgramWindowBench PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(ProgramWindowBench PRIVATE OrvantaApp BenchSupport benchmark::benchmark)
