# Run by CPack once the package's files are staged and before they are
# packed: with a certificate (CPACK_KELVORA_SIGN_PKCS12) both programs are
# signed, so the ZIP and the installer carry signed programs. The installer
# and its uninstaller are signed by makensis itself (!finalize and
# !uninstfinalize in the installer's script).
if(NOT CPACK_KELVORA_SIGN_PKCS12)
  return()
endif()
foreach(program IN LISTS CPACK_KELVORA_SIGNED_PROGRAMS)
  file(GLOB_RECURSE _found "${CPACK_TEMPORARY_DIRECTORY}/${program}")
  if(NOT _found)
    message(FATAL_ERROR "${program} is not among the staged files to sign")
  endif()
  foreach(file IN LISTS _found)
    execute_process(COMMAND bash ${CPACK_KELVORA_SIGN_SCRIPT} ${CPACK_KELVORA_SIGN_PKCS12}
                            "${CPACK_KELVORA_SIGN_TIMESTAMP_URL}" "${CPACK_KELVORA_SIGN_DESCRIPTION}"
                            "${CPACK_KELVORA_SIGN_URL}" ${file}
                    RESULT_VARIABLE _result)
    if(NOT _result EQUAL 0)
      message(FATAL_ERROR "signing ${file} failed")
    endif()
  endforeach()
endforeach()
