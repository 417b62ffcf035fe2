lw_add_fuzzer(query FuzzQueryPredicate.cpp lw_storage)
