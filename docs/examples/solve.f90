program solve
  use, intrinsic :: iso_c_binding
  use kzrv_library
  implicit none
  real(c_double) :: sets(14, 2), results(4, 2), x
  integer(c_int32_t) :: n = 2, status
  character(len=4096) :: path
  call get_command_argument(1, path)
  call kzrv_open(path)
  status = init_kzrv_dll()
  sets(:, 1) = [0.1d0, 0.2d0, 0.0d0, 0.3d0, 1.0d0, 0.5d0, 0.3d0, 0.2d0, 1.0d0, 0.0d0, &
                1.0d0, 1.0d0, 1.0d0, 0.0d0]
  sets(:, 2) = sets(:, 1)
  sets(4, 2) = 0.5d0                          ! mwa of the second set
  status = solve_eq_kzrv(n, sets, 1d-10, results)
  print '(a, 2f10.6)', "x*    =", results(1, :)
  print '(a, 2f10.6)', "prior =", results(4, :)
  print '(a, i0, a, i0)', "registry: msa at ", registry(1)%position, ", svwb at ", &
      registry(14)%position
  x = results(1, 2)                            ! g_pset holds the last set solved
  print '(a, es10.2)', "r(x*)  =", eq_pfrc_kzrv_func(x)
  x = 1.0d0
  print '(a, f18.16)', "Phi(1) = ", phid(x)
end program solve
