# The fuzzers of the untrusted inputs, each NAME built from NAME_fuzz.cpp and seeded from
# the seed maker's folder NAME.
set(HVM_FUZZ_TARGETS
  settings_file
  reference_data
  regcodes
  scanned_liveries
  airports_file
  park_airports
  link_file
  version_reply
  cfg_file
  scenery_lists
  simconnect_stream
  traffic_stream
  addon_records
  stand_file
  learned_file)

