# The export's sound: a minute of a track through the audio mixer rendered offline (EQ and pan), next to the
# ffmpeg command line decoding and filtering the same file with equalizer and stereotools, in one run; and the
# minute cut into clips crossfading half the time, next to ffmpeg's acrossfade.
add_executable(ExportAudioBench ${CMAKE_CURRENT_LIST_DIR}/ExportAudioBench.cpp)
target_compile_options(ExportAudioBench PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(ExportAudioBench PRIVATE AudioEngine RenderEngine PlatformMedia BenchSupport benchmark::benchmark)
