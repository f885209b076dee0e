add_executable(ProgramWindowBench "${CMAKE_CURRENT_LIST_DIR}/ProgramWindowBench.cpp")
target_compile_options(ProgramWindowBench PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(ProgramWindowBench PRIVATE OrvantaApp BenchSupport benchmark::benchmark)
# Like the window's tests, it builds its timeline on the engine's live model (OrvantaAPI/LiveTimeline.h).
target_include_directories(ProgramWindowBench PRIVATE "${PROJECT_SOURCE_DIR}/Sources")
