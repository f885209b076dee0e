# Scene-cut detection on 1080p next to ffmpeg's scdet, and transcription next to the pocketsphinx command line.
add_executable(MediaAnalysisBench "${CMAKE_CURRENT_LIST_DIR}/MediaAnalysisBench.cpp")
target_compile_options(MediaAnalysisBench PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(MediaAnalysisBench PRIVATE AIFeatures PlatformMedia BenchSupport benchmark::benchmark)
