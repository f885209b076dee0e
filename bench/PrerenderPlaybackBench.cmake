add_executable(PrerenderPlaybackBench "${CMAKE_CURRENT_LIST_DIR}/PrerenderPlaybackBench.cpp")
target_compile_options(PrerenderPlaybackBench PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(PrerenderPlaybackBench PRIVATE OrvantaAPI BenchSupport benchmark::benchmark)
