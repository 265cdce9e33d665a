# Checks of the post-processing scripts on stored run directories. They run
# the copies placed beside the executable, with the system's python3 first on
# the search path: that is the interpreter which sees the distribution's
# python3-* packages (a python3 of a version manager earlier on PATH may not).
find_program(CISPROG_SCRIPT_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT CISPROG_SCRIPT_PYTHON)
  find_program(CISPROG_SCRIPT_PYTHON NAMES python3)
endif()

if(CISPROG_SCRIPT_PYTHON)
  get_filename_component(_script_python_dir ${CISPROG_SCRIPT_PYTHON} DIRECTORY)
  foreach(group exports logos summary plots failures dashes inputs discovery)
    add_test(NAME scripts/${group}
             COMMAND ${CISPROG_SCRIPT_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check_scripts.py
                     ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/fixtures ${group})
    set_tests_properties(scripts/${group} PROPERTIES
      SKIP_RETURN_CODE 77
      TIMEOUT 240
      ENVIRONMENT "PATH=${_script_python_dir}:/usr/bin:/bin:$ENV{PATH};PYTHONDONTWRITEBYTECODE=1;MPLBACKEND=Agg")
  endforeach()
  # The install into a temporary prefix, and the installed program with its scripts.
  add_test(NAME install
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/cli/install_test.sh ${CMAKE_COMMAND}
                   ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/fixtures ${PROJECT_VERSION})
  set_tests_properties(install PROPERTIES
    SKIP_RETURN_CODE 77
    TIMEOUT 300
    ENVIRONMENT "PATH=${_script_python_dir}:/usr/bin:/bin:$ENV{PATH};PYTHONDONTWRITEBYTECODE=1;MPLBACKEND=Agg")
else()
  message(STATUS "No python3 found: the script checks are not registered")
endif()
