# The audio graph's DSP units and an 8-track graph; bench/audio-dsp-vs-ffmpeg.sh times ffmpeg beside it.
add_executable(AudioDspBench "${CMAKE_CURRENT_LIST_DIR}/AudioDspBench.cpp")
target_compile_options(AudioDspBench PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(AudioDspBench PRIVATE PlatformAudio benchmark::benchmark)
