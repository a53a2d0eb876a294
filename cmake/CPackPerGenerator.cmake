# Read by CPack for each generator, after the build's CPack settings and the
# -D of its command line.
if(CPACK_GENERATOR MATCHES "NSIS")
  # The installer is named as "Kelvora-1.0.0.2-windows-x64-setup.exe".
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME}-setup")
  # With a certificate, makensis signs the uninstaller before it packs it
  # and the installer once it is written.
  set(CPACK_KELVORA_NSIS_SIGN "")
  if(CPACK_KELVORA_SIGN_PKCS12)
    set(_sign "bash \"${CPACK_KELVORA_SIGN_SCRIPT}\" \"${CPACK_KELVORA_SIGN_PKCS12}\" \"${CPACK_KELVORA_SIGN_TIMESTAMP_URL}\" \"${CPACK_KELVORA_SIGN_DESCRIPTION}\" \"${CPACK_KELVORA_SIGN_URL}\" \"%1\"")
    set(CPACK_KELVORA_NSIS_SIGN "!uninstfinalize '${_sign}' = 0\n!finalize '${_sign}' = 0")
  endif()
endif()
