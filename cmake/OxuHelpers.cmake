# add_subdirectory for each listed folder. A listed folder without a
# CMakeLists.txt (a deliverable not started yet) is named in the configure
# output, so nothing drops out of the build unnoticed.
function(oxu_add_subdirectories)
  file(RELATIVE_PATH here ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    else()
      if(here)
        set(shown ${here}/${dir})
      else()
        set(shown ${dir})
      endif()
      message(STATUS "Oxu: not built: folder ${shown} has no CMakeLists.txt")
    endif()
  endforeach()
endfunction()

# oxu_add_subdirectories for every subfolder of the current folder.
function(oxu_add_child_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  set(dirs)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child})
      list(APPEND dirs ${child})
    endif()
  endforeach()
  oxu_add_subdirectories(${dirs})
endfunction()

set(OXU_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

# Says in the configure output which optional parts of the build and the
# test run are missing here: the sanitizers, the ThreadSanitizer variants and
# the programs that some tests start. A test whose program is missing reports
# itself skipped when it runs; none drops out unnoticed.
macro(oxu_report_optional_parts)
  if(OXU_SANITIZE_PARSERS)
    include(CheckCXXSourceCompiles)
    include(CMakePushCheckState)
    cmake_push_check_state(RESET)
    set(CMAKE_REQUIRED_FLAGS "-fsanitize=address,undefined")
    set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=address,undefined)
    check_cxx_source_compiles("int main() { return 0; }" OXU_HAVE_SANITIZERS)
    cmake_pop_check_state()
    if(NOT OXU_HAVE_SANITIZERS)
      message(STATUS "Oxu: AddressSanitizer/UBSan not available with this compiler: "
        "the SANITIZE tests are built and run without them")
      set(OXU_SANITIZE_PARSERS OFF)
    endif()
  else()
    message(STATUS "Oxu: OXU_SANITIZE_PARSERS is OFF: the SANITIZE tests are built and run without "
      "AddressSanitizer/UBSan")
  endif()
  if(OXU_BUILD_TESTS AND NOT OXU_TSAN)
    message(STATUS "Oxu: not built: the ThreadSanitizer test variants (label tsan; configure with -DOXU_TSAN=ON)")
  endif()
  if(OXU_BUILD_TESTS)
    # Xvfb and xdotool for the end-to-end tests, ip and iptables for the NAT
    # labs (which also need root).
    foreach(tool Xvfb xdotool ip iptables)
      find_program(OXU_PROGRAM_${tool} ${tool})
      if(NOT OXU_PROGRAM_${tool})
        message(STATUS "Oxu: ${tool} not found: the tests that need it will report themselves skipped "
          "(scripts/install-deps installs it)")
      endif()
    endforeach()
  endif()
endmacro()

# oxu_add_gtest(NAME <name> SOURCES ... [LIBS ...] [SANITIZE] [LABELS ...] [GUI])
# One GoogleTest executable registered with CTest. SANITIZE builds it with
# AddressSanitizer/UBSan (list the parser sources under test in SOURCES so they
# are instrumented too). GUI runs it on the offscreen platform. Each runs in a
# network namespace of its own where the machine allows it.
function(oxu_add_gtest)
  cmake_parse_arguments(T "SANITIZE;GUI" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  if(T_SANITIZE AND OXU_SANITIZE_PARSERS)
    target_compile_options(${T_NAME} PRIVATE ${OXU_SANITIZER_FLAGS})
    target_link_options(${T_NAME} PRIVATE ${OXU_SANITIZER_FLAGS})
    list(APPEND T_LABELS sanitize)
  endif()
  # In a network namespace of its own where the machine allows it: the
  # services the tests start listen on fixed ports.
  add_test(NAME ${T_NAME} COMMAND bash ${PROJECT_SOURCE_DIR}/tests/ownnetwork.sh $<TARGET_FILE:${T_NAME}>)
  set(env "OXU_TEST_PROGRAM_DIR=${OXU_PROGRAM_DIR}")
  if(T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
    list(APPEND T_LABELS gui)
  endif()
  if(T_SANITIZE AND OXU_SANITIZE_PARSERS)
    list(APPEND env "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1" "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
endfunction()
