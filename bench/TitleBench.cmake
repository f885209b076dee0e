# Titles on 1080p frames; bench/title-vs-ffmpeg.sh adds ffmpeg's drawtext beside it.
add_executable(TitleBench "${CMAKE_CURRENT_LIST_DIR}/TitleBench.cpp")
target_compile_options(TitleBench PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(TitleBench PRIVATE EffectsEngine PlatformImaging BenchSupport benchmark::benchmark)
