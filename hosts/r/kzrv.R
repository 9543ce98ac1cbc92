kzrv_installed_library <- ""
