lw_add_fuzzer(resources FuzzResources.cpp lw_app)

# Rewrites the committed seeds: make_resources_seeds fuzz/corpus/resources
add_executable(make_resources_seeds MakeResourcesSeeds.cpp)
target_link_libraries(make_resources_seeds PRIVATE lw_app)
