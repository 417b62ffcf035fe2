lw_add_fuzzer(unflatten FuzzUnflatten.cpp lw_app)

# Rewrites the committed seeds: make_unflatten_seeds fuzz/corpus/unflatten
add_executable(make_unflatten_seeds MakeUnflattenSeeds.cpp)
target_link_libraries(make_unflatten_seeds PRIVATE lw_app)
