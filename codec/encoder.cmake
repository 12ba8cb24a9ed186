# codec/encoder.cmake — the encoder's sources and tests; included by codec/CMakeLists.txt.
target_sources(zeb_codec PRIVATE
  match_finder.cpp
  code_emission.cpp
  methods.cpp
  codec_memory.cpp
  unpacking_memory.cpp
  pack.cpp
  parallel_pack.cpp
  ultra_match_finder.cpp
  ultra.cpp)

zeb_add_test(codec_encoder_test
  encoder_testing.cpp
  code_emission_test.cpp
  codec_memory_test.cpp
  match_finder_test.cpp
  methods_test.cpp
  pack_test.cpp
  parallel_pack_test.cpp
  LIBS zeb_codec DEFINITIONS ZEB_CORPUS_DIR="${ZEB_CODEC_CORPUS_DIR}")

# Packing speed of the five methods: encoder_bench FILE...
zeb_add_bench(encoder_bench ${CMAKE_SOURCE_DIR}/bench/encoder_bench.cpp LIBS zeb_codec)

# Packing on threads, the same bytes: parallel_bench METHODS FILE...
zeb_add_bench(parallel_bench ${CMAKE_SOURCE_DIR}/bench/parallel_bench.cpp LIBS zeb_codec)

# What packing costs per entry for many small inputs: entry_bench [COUNT [LARGEST [ROUNDS]]]
zeb_add_bench(entry_bench ${CMAKE_SOURCE_DIR}/bench/entry_bench.cpp LIBS zeb_codec)
