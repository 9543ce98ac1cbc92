! lib_kZRV from Fortran through kzrv_library: the registry and g_pset as
! data, the batch solver against mpmath's equilibria, a permuted layout,
! the residual of the working set, the kernels and the root finder with a
! Fortran callback; the module's quantity names against the library's one
! table of them.
!   host_test LIBRARY QUANTITIES_INC   (exit status 1 on a failed check)
module checks
  use, intrinsic :: iso_c_binding
  implicit none
  integer :: failures = 0
contains
  subroutine check(ok, what)
    logical, intent(in) :: ok
    character(len=*), intent(in) :: what
    if (.not. ok) then
      failures = failures + 1
      write (*, '(a)') "FAIL: " // what
    end if
  end subroutine check

  ! cos(x) - x, called by the root finder with the address of its abscissa.
  function cos_minus_x(x) bind(C) result(y)
    real(c_double), intent(in) :: x
    real(c_double) :: y
    y = cos(x) - x
  end function cos_minus_x

  ! The names of model/tables/quantities.inc, in its order: the first
  ! argument of each KZRV_QUANTITY(name, NAME, description) line.
  subroutine read_quantities(path, names, count)
    character(len=*), intent(in) :: path
    character(len=16), intent(out) :: names(:)
    integer, intent(out) :: count
    character(len=512) :: line
    character(len=*), parameter :: head = "KZRV_QUANTITY("
    integer :: unit, status, comma
    count = 0
    open (newunit=unit, file=path, status="old", action="read", iostat=status)
    if (status /= 0) then
      write (*, '(a)') "cannot read " // trim(path)
      error stop 2
    end if
    do
      read (unit, '(a)', iostat=status) line
      if (status /= 0) exit
      if (index(line, head) /= 1) cycle
      comma = index(line, ",")
      count = count + 1
      if (count <= size(names)) names(count) = line(len(head) + 1:comma - 1)
    end do
    close (unit)
  end subroutine read_quantities
end module checks

program host_test
  use, intrinsic :: iso_c_binding
  use kzrv_library
  use checks
  implicit none
  character(len=4096) :: path
  ! Sets with their equilibria by mpmath (x*, pr, pa, prior).
  real(c_double), parameter :: sets(14, 3) = reshape([ &
      0.1d0, 0.2d0, 0.0d0, 0.3d0, 1.0d0, 0.5d0, 0.3d0, 0.2d0, 1.0d0, 0.0d0, 1.0d0, 1.0d0, 1.0d0, 0.0d0, &
      0.5d0, 0.3d0, -0.2d0, 0.4d0, 0.8d0, 0.2d0, -0.1d0, 0.3d0, 1.5d0, -0.5d0, 0.2d0, 0.6d0, 2.0d0, 0.4d0, &
      -0.2d0, 0.0d0, 0.5d0, 0.1d0, 1.2d0, -0.3d0, 0.4d0, -0.2d0, 0.7d0, 0.1d0, 0.3d0, -0.4d0, 0.5d0, -0.2d0], &
      [14, 3])
  real(c_double), parameter :: want(4, 3) = reshape([ &
      0.6028886579474585d0, 0.9170028362926329d0, 0.7349836504879078d0, 0.5937378653423158d0, &
      0.7374456520767939d0, 0.8616626433034474d0, 0.5545259550841334d0, 0.6683224865113638d0, &
      0.4218208613829169d0, 0.4240668670271748d0, 0.7980672627202977d0, 0.39126396237003375d0], [4, 3])
  real(c_double), parameter :: tol = 1d-12
  real(c_double) :: results(4, 3), swapped(14, 3), again(4, 3), bad(14, 2), filled(4, 2)
  real(c_double) :: eqout(3), x, p, limit(3), correl(3), ax, bx
  integer(c_int32_t) :: n, code
  integer :: i, count
  character(len=16) :: table(32)

  if (command_argument_count() /= 2) then
    write (*, '(a)') "usage: host_test LIBRARY QUANTITIES_INC"
    error stop 2
  end if
  call get_command_argument(2, path)
  call read_quantities(path, table, count)
  call check(count == size(quantities), "the module names as many quantities as the library")
  do i = 1, min(count, size(quantities))
    call check(trim(table(i)) == trim(quantities(i)), &
               "quantity " // trim(table(i)) // " in the library's place")
  end do
  call get_command_argument(1, path)
  call kzrv_open(path)

  call check(init_kzrv_dll() == 0, "init_kzrv_dll__ returns 0")
  do i = 1, 14
    call check(registry(i)%position == i, "the default layout: " // quantities(i))
  end do

  n = 3
  call check(solve_eq_kzrv(n, sets, tol, results) == 0, "solve_eq_kzrv__ returns 0")
  ! Two five-point bivariate probabilities per residual: ~1e-8 each.
  call check(all(abs(results(1, :) - want(1, :)) < 3d-8), "x* against mpmath")
  call check(all(abs(results(2:3, :) - want(2:3, :)) < 5d-8), "pr, pa against mpmath")
  call check(all(abs(results(4, :) - want(4, :)) < 1d-15), "prior against mpmath")
  call check(all(g_pset == sets(:, 3)), "g_pset holds the last set of the batch")
  x = results(1, 3)
  call check(eq_pfrc_kzrv(x, sets(:, 3), eqout) == 0, "eq_pfrc_kzrv__ returns 0")
  call check(eq_pfrc_kzrv_func(x) == eqout(1), "the residual of g_pset is eq_pfrc_kzrv__'s")
  call check(abs(eqout(1)) < 1d-9, "the residual vanishes at x*")
  call check(eqout(2) == results(2, 3), "pr(x*) as the batch gives it")

  ! msa and mva exchanged in the registry and in every set: the same bits.
  swapped = sets
  swapped(1, :) = sets(2, :)
  swapped(2, :) = sets(1, :)
  registry(1)%position = 2
  registry(2)%position = 1
  call check(solve_eq_kzrv(n, swapped, tol, again) == 0, "solve with a permuted layout")
  call check(all(again == results), "a permuted layout gives the same results")
  call check(init_kzrv_dll() == 0, "init_kzrv_dll__ again")
  call check(registry(1)%position == 1 .and. registry(2)%position == 2, &
             "init_kzrv_dll__ restores the default layout")

  ! An invalid set (|corr(v_B, w_B)| > 1) fills the whole batch with -1.
  bad(:, 1) = sets(:, 1)
  bad(:, 2) = sets(:, 1)
  bad(14, 2) = 2.0d0
  call check(isok_pset(bad(:, 1)) == 1, "an admissible set")
  call check(isok_pset(bad(:, 2)) == -6, "|corr(v_B, w_B)| > 1 gives -6")
  n = 2
  code = solve_eq_kzrv(n, bad, tol, filled)
  call check(all(filled == -1.0d0), "an invalid set fills the batch with -1")

  x = 0.5d0
  call check(get_pr_kzrv(x, sets(:, 1), eqout) == 0, "get_pr_kzrv__ returns 0")
  call check(abs(eqout(1) - 0.9213503964748574d0) < 1d-15, "pr(1/2) = Phi(sqrt 2)")
  call check(get_pf_prior_kzrv(sets(:, 2), p) == 0, "get_pf_prior_kzrv__ returns 0")
  call check(abs(p - want(4, 2)) < 1d-15, "the prior")

  x = 1.0d0
  call check(abs(phid(x) - 0.8413447460685429d0) < 3d-16, "Phi(1)")
  call check(abs(bvnd(0.0d0, 0.0d0, 0.5d0) - 1.0d0 / 3.0d0) < 1d-15, "bvnd(0, 0, 1/2) = 1/3")
  call check(abs(bvn(0.0d0, 0.0d0, 0.5d0) - 1.0d0 / 3.0d0) < 2d-8, "bvn(0, 0, 1/2) = 1/3")
  limit = 0.0d0
  correl = 0.5d0
  call check(abs(tvnd(limit, correl) - 0.25d0) < 1d-15, "tvnd at the origin, correlations 1/2")

  ax = 0.0d0
  bx = 1.0d0
  x = zeroin(c_funloc(cos_minus_x), ax, bx, 1d-14, 1d-14)
  call check(abs(x - 0.7390851332151607d0) < 1d-13, "zeroin with a Fortran callback: cos x = x")

  if (failures > 0) then
    write (*, '(i0, a)') failures, " failure(s)"
    error stop 1
  end if
  write (*, '(a)') "all Fortran host checks passed"
end program host_test
