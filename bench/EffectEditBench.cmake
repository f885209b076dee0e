# A paused effect edit reaching the program picture, next to a seek of the same player in the same run.
add_executable(EffectEditBench "${CMAKE_CURRENT_LIST_DIR}/EffectEditBench.cpp")
target_compile_options(EffectEditBench PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(EffectEditBench PRIVATE OrvantaAPI BenchSupport benchmark::benchmark)
