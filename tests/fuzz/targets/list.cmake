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


# The inputs each runs in the suite after its seeds and regression inputs, from the suite's
# fixed seed: about eight seconds of one core each, as counted on a busy machine.
set(HVM_FUZZ_RUNS_settings_file 400)
set(HVM_FUZZ_RUNS_reference_data 1000)
set(HVM_FUZZ_RUNS_regcodes 140)
set(HVM_FUZZ_RUNS_scanned_liveries 600)
set(HVM_FUZZ_RUNS_airports_file 800)
set(HVM_FUZZ_RUNS_park_airports 1800)
set(HVM_FUZZ_RUNS_link_file 3000)
set(HVM_FUZZ_RUNS_version_reply 8000)
set(HVM_FUZZ_RUNS_cfg_file 1800)
set(HVM_FUZZ_RUNS_scenery_lists 1400)
set(HVM_FUZZ_RUNS_simconnect_stream 12000)
set(HVM_FUZZ_RUNS_traffic_stream 300)
set(HVM_FUZZ_RUNS_addon_records 2000)
set(HVM_FUZZ_RUNS_stand_file 800)
set(HVM_FUZZ_RUNS_learned_file 130)
