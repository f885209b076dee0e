# The waveform overview of a ten-minute stereo WAV file through the audio engine, next to ffmpeg drawing the
# same file's waveform with showwavespic, in one run.
add_executable(WaveformBench ${CMAKE_CURRENT_LIST_DIR}/WaveformBench.cpp)
target_compile_options(WaveformBench PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(WaveformBench PRIVATE AudioEngine BenchSupport benchmark::benchmark)

# waveform-tool runs the generator as a process, for whole-process timings and for comparing its peaks; it
# lives in a subfolder so that run-all does not take it for a benchmark.
add_executable(WaveformTool ${CMAKE_CURRENT_LIST_DIR}/WaveformTool.cpp)
target_compile_options(WaveformTool PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(WaveformTool PRIVATE AudioEngine)
set_target_properties(WaveformTool PROPERTIES OUTPUT_NAME waveform-tool RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/tools")
