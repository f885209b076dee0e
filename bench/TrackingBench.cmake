# Motion tracking on a 1080p clip next to decoding it alone (ours and the ffmpeg command line).
add_executable(TrackingBench "${CMAKE_CURRENT_LIST_DIR}/TrackingBench.cpp")
target_compile_options(TrackingBench PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(TrackingBench PRIVATE EffectsEngine PlatformMedia BenchSupport benchmark::benchmark)
