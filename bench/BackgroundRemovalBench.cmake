# Background removal per 1080p frame; bench/background-removal-vs-ffmpeg.sh adds ffmpeg's blur-and-merge beside it.
add_executable(BackgroundRemovalBench "${CMAKE_CURRENT_LIST_DIR}/BackgroundRemovalBench.cpp")
target_compile_options(BackgroundRemovalBench PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(BackgroundRemovalBench PRIVATE EffectsEngine PlatformVision PlatformImaging benchmark::benchmark
  benchmark::benchmark_main)
