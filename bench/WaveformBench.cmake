# Waveform overviews of a one-hour stereo 48 kHz file through the audio engine, next to the ffmpeg command
# line reducing the same file to 200 values per second, in one run.
add_executable(WaveformBench ${CMAKE_CURRENT_LIST_DIR}/WaveformBench.cpp)
target_compile_options(WaveformBench PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(WaveformBench PRIVATE AudioEngine BenchSupport benchmark::benchmark)
