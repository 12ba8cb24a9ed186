# codec/encoder.cmake — the encoder's sources and tests; included by codec/CMakeLists.txt.
target_sources(zeb_codec PRIVATE
  match_finder.cpp
  code_emission.cpp
  methods.cpp
  codec_memory.cpp
  pack.cpp)
