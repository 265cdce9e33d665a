# The source checks CI runs before building: the include order and that only
# src/model/ writes the model record.
add_test(NAME tools/include-order COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check_includes.sh)
add_test(NAME tools/model-writes
         COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check_model_writes.sh ${CMAKE_CXX_COMPILER})
