# An hour of 8 tracks with 4 effects each mixed offline through the audio mixer, next to the ffmpeg command
# line mixing 8 inputs with comparable filters, in one run.
add_executable(AudioMixBench ${CMAKE_CURRENT_LIST_DIR}/AudioMixBench.cpp)
target_compile_options(AudioMixBench PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(AudioMixBench PRIVATE AudioEngine BenchSupport benchmark::benchmark)
