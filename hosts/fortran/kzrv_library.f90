! kzrv_library - lib_kZRV for Fortran programs that open the library at
! run time and bind its routines and data by their exported names.
!
! Every routine of lib_kZRV takes its arguments by address, which is how
! Fortran passes them, so the interfaces below are plain bind(C)
! interfaces without the value attribute.  The library is opened with the
! C library's dlopen and each name looked up with dlsym; the module data
! (the index registry and the working set g_pset, whose exported name
! holds a dot, which no bind(C) name may) are reached through pointers
! made from the addresses that dlsym returns.
!
!   use kzrv_library
!   call kzrv_open("/path/to/lib_kZRV.so")
!   ... init_kzrv_dll(), solve_eq_kzrv(n, psets, tol, results), registry(1:14), g_pset(1:14)
module kzrv_library
  use, intrinsic :: iso_c_binding
  implicit none
  private

  integer(c_int), parameter :: rtld_now = 2

  interface
    function c_dlopen(file, mode) bind(C, name="dlopen")
      import :: c_ptr, c_char, c_int
      character(kind=c_char), dimension(*), intent(in) :: file
      integer(c_int), value :: mode
      type(c_ptr) :: c_dlopen
    end function c_dlopen
    function c_dlsym(handle, name) bind(C, name="dlsym")
      import :: c_ptr, c_char
      type(c_ptr), value :: handle
      character(kind=c_char), dimension(*), intent(in) :: name
      type(c_ptr) :: c_dlsym
    end function c_dlsym
  end interface

  ! The routines' shapes (lib_kzrv.h).
  abstract interface
    function no_argument() bind(C)
      import :: c_int32_t
      integer(c_int32_t) :: no_argument
    end function no_argument
    function batch(n, psets, tol, results) bind(C)
      import :: c_int32_t, c_double
      integer(c_int32_t), intent(in) :: n
      real(c_double), intent(in) :: psets(14, *), tol
      real(c_double), intent(out) :: results(4, *)
      integer(c_int32_t) :: batch
    end function batch
    function at_point(x, pset, out) bind(C)
      import :: c_int32_t, c_double
      real(c_double), intent(in) :: x, pset(14)
      real(c_double), intent(out) :: out(*)
      integer(c_int32_t) :: at_point
    end function at_point
    function of_set(pset, out) bind(C)
      import :: c_int32_t, c_double
      real(c_double), intent(in) :: pset(14)
      real(c_double), intent(out) :: out
      integer(c_int32_t) :: of_set
    end function of_set
    function code_of_set(pset) bind(C)
      import :: c_int32_t, c_double
      real(c_double), intent(in) :: pset(14)
      integer(c_int32_t) :: code_of_set
    end function code_of_set
    function real_function(x) bind(C)
      import :: c_double
      real(c_double), intent(in) :: x
      real(c_double) :: real_function
    end function real_function
    function bivariate(h, k, r) bind(C)
      import :: c_double
      real(c_double), intent(in) :: h, k, r
      real(c_double) :: bivariate
    end function bivariate
    function trivariate(limit, correl) bind(C)
      import :: c_double
      real(c_double), intent(in) :: limit(3), correl(3)
      real(c_double) :: trivariate
    end function trivariate
    function root_finder(f, ax, bx, abstol, reltol) bind(C)
      import :: c_double, c_funptr
      type(c_funptr), value :: f
      real(c_double), intent(in) :: ax, bx, abstol, reltol
      real(c_double) :: root_finder
    end function root_finder
  end interface

  procedure(no_argument), pointer, public :: init_kzrv_dll => null()
  procedure(batch), pointer, public :: solve_eq_kzrv => null()
  procedure(at_point), pointer, public :: eq_pfrc_kzrv => null(), get_pr_kzrv => null(), &
                                          get_pc_kzrv => null(), get_pf_numerator_kzrv => null()
  procedure(real_function), pointer, public :: eq_pfrc_kzrv_func => null(), phid => null()
  procedure(of_set), pointer, public :: get_pf_prior_kzrv => null()
  procedure(code_of_set), pointer, public :: isok_pset => null()
  procedure(bivariate), pointer, public :: bvn => null(), bvnd => null()
  procedure(trivariate), pointer, public :: tvnd => null()
  procedure(root_finder), pointer, public :: zeroin => null()

  ! The index registry in the order msa, mva, ..., svwb, and g_pset.
  type, public :: registry_entry
    integer(c_int32_t), pointer :: position => null()
  end type registry_entry
  type(registry_entry), public :: registry(14)
  real(c_double), pointer, public :: g_pset(:) => null()

  character(len=4), parameter, public :: quantities(14) = [character(len=4) :: &
      "msa", "mva", "maa", "mwa", "svva", "svaa", "svwa", "sawa", "swwa", "mcb", "mvb", &
      "mwb", "svvb", "svwb"]

  type(c_ptr) :: handle = c_null_ptr

  public :: kzrv_open

contains

  ! The address of an exported name; stops the program when it is missing.
  function address(name) result(p)
    character(len=*), intent(in) :: name
    type(c_ptr) :: p
    p = c_dlsym(handle, name // c_null_char)
    if (.not. c_associated(p)) then
      write (*, '(a)') "lib_kZRV exports no " // name
      error stop 1
    end if
  end function address

  ! A routine's address as a procedure address (the platform's dlsym gives
  ! both kinds of address in one form).
  function routine(name) result(f)
    character(len=*), intent(in) :: name
    type(c_funptr) :: f
    f = transfer(address(name), f)
  end function routine

  subroutine kzrv_open(path)
    character(len=*), intent(in) :: path
    real(c_double), pointer :: set(:)
    integer :: i
    handle = c_dlopen(trim(path) // c_null_char, rtld_now)
    if (.not. c_associated(handle)) then
      write (*, '(a)') "cannot open " // trim(path)
      error stop 1
    end if
    call c_f_procpointer(routine("init_kzrv_dll__"), init_kzrv_dll)
    call c_f_procpointer(routine("solve_eq_kzrv__"), solve_eq_kzrv)
    call c_f_procpointer(routine("eq_pfrc_kzrv__"), eq_pfrc_kzrv)
    call c_f_procpointer(routine("eq_pfrc_kzrv_func__"), eq_pfrc_kzrv_func)
    call c_f_procpointer(routine("get_pr_kzrv__"), get_pr_kzrv)
    call c_f_procpointer(routine("get_pc_kzrv__"), get_pc_kzrv)
    call c_f_procpointer(routine("get_pf_numerator_kzrv__"), get_pf_numerator_kzrv)
    call c_f_procpointer(routine("get_pf_prior_kzrv__"), get_pf_prior_kzrv)
    call c_f_procpointer(routine("isok_pset__"), isok_pset)
    call c_f_procpointer(routine("bivariate_trivariate_normal_MP_phid_"), phid)
    call c_f_procpointer(routine("bivariate_trivariate_normal_MP_bvn_"), bvn)
    call c_f_procpointer(routine("bivariate_trivariate_normal_MP_bvnd_"), bvnd)
    call c_f_procpointer(routine("bivariate_trivariate_normal_MP_tvnd_"), tvnd)
    call c_f_procpointer(routine("zeroin_"), zeroin)
    do i = 1, 14
      call c_f_pointer(address("global_variables_MP_" // trim(quantities(i))), registry(i)%position)
    end do
    call c_f_pointer(address("global_variables_MP_g_pset.data"), set, [14])
    g_pset => set
  end subroutine kzrv_open

end module kzrv_library
