! Produces format_expected.txt from format_cases.txt. Run once, from this folder:
!   gfortran -O0 -o /tmp/format_oracle format_oracle.f90 && /tmp/format_oracle > format_expected.txt
! Each case gives "@case N dp" then the records written with REAL(8) items (or the values
! read, one a line), and for real items "@case N qp" with REAL(16) items. Values read are
! printed with 17 (REAL(8)) or 36 (REAL(16)) significant digits; ERR / EOF mark iostat > 0 / < 0.
program format_oracle
  implicit none
  character(len=400) :: line, fmt, rest
  character(len=4) :: typ
  character(len=1) :: kind
  character(len=40) :: recs(10)
  character(len=8) :: cv(20)
  character(len=40) :: c1
  integer :: n, ios, ncase, i, nrec, p
  integer :: iv(20)
  logical :: lv(20)
  real(8) :: x8(20)
  real(16) :: x16(20)

  open (10, file='format_cases.txt', status='old')
  ncase = 0
  do
    read (10, '(A)', iostat=ios) line
    if (ios /= 0) exit
    if (line(1:1) == '!' .or. len_trim(line) == 0) cycle
    ncase = ncase + 1
    kind = line(1:1)
    rest = line(3:)
    p = index(rest, '`'); typ = rest(1:p-1); rest = rest(p+1:)
    p = index(rest, '`'); read (rest(1:p-1), *) n; rest = rest(p+1:)
    p = index(rest, '`'); fmt = rest(1:p-1); rest = rest(p+1:)
    if (kind == 'O') then
      call do_output(.false.)
      if (index(typ, 'R') > 0) call do_output(.true.)
    else
      nrec = 1
      recs = ' '
      do
        p = index(rest, '\')
        if (p == 0) exit
        recs(nrec) = rest(1:p-1)
        rest = rest(p+1:)
        nrec = nrec + 1
      end do
      recs(nrec) = rest
      call do_input(.false.)
      if (typ == 'R') call do_input(.true.)
    end if
  end do

contains

  subroutine header(quad)
    logical, intent(in) :: quad
    if (quad) then
      write (*, '(A,I0,A)') '@case ', ncase, ' qp'
    else
      write (*, '(A,I0,A)') '@case ', ncase, ' dp'
    end if
  end subroutine

  subroutine do_output(quad)
    logical, intent(in) :: quad
    call header(quad)
    select case (trim(typ))
    case ('R')
      read (rest, *) x8(1:n)
      read (rest, *) x16(1:n)
      if (quad) then
        write (*, trim(fmt), iostat=ios) x16(1:n)
      else
        write (*, trim(fmt), iostat=ios) x8(1:n)
      end if
    case ('I')
      if (n > 0) read (rest, *) iv(1:n)
      write (*, trim(fmt), iostat=ios) iv(1:n)
    case ('L')
      read (rest, *) lv(1:n)
      write (*, trim(fmt), iostat=ios) lv(1:n)
    case ('A')
      read (rest, *) cv(1:n)
      write (*, trim(fmt), iostat=ios) (trim(cv(i)), i = 1, n)
    case ('AR')
      read (rest, *) c1, x8(1:n-1)
      read (rest, *) c1, x16(1:n-1)
      if (quad) then
        write (*, trim(fmt), iostat=ios) trim(c1), x16(1:n-1)
      else
        write (*, trim(fmt), iostat=ios) trim(c1), x8(1:n-1)
      end if
    end select
    if (ios /= 0) write (*, '(A)') 'ERR'
  end subroutine

  subroutine do_input(quad)
    logical, intent(in) :: quad
    x8 = -7; x16 = -7; iv = -7; lv = .false.; cv = 'zzzzzzzz'
    call header(quad)
    select case (trim(typ))
    case ('R')
      if (fmt == '*') then
        if (quad) then
          read (recs(1:nrec), *, iostat=ios) x16(1:n)
        else
          read (recs(1:nrec), *, iostat=ios) x8(1:n)
        end if
      else
        if (quad) then
          read (recs(1:nrec), trim(fmt), iostat=ios) x16(1:n)
        else
          read (recs(1:nrec), trim(fmt), iostat=ios) x8(1:n)
        end if
      end if
    case ('I')
      if (fmt == '*') then
        read (recs(1:nrec), *, iostat=ios) iv(1:n)
      else
        read (recs(1:nrec), trim(fmt), iostat=ios) iv(1:n)
      end if
    case ('L')
      if (fmt == '*') then
        read (recs(1:nrec), *, iostat=ios) lv(1:n)
      else
        read (recs(1:nrec), trim(fmt), iostat=ios) lv(1:n)
      end if
    case ('A')
      if (fmt == '*') then
        read (recs(1:nrec), *, iostat=ios) cv(1:n)
      else
        read (recs(1:nrec), trim(fmt), iostat=ios) cv(1:n)
      end if
    end select
    if (ios > 0) then
      write (*, '(A)') 'ERR'
    else if (ios < 0) then
      write (*, '(A)') 'EOF'
    else
      select case (trim(typ))
      case ('R')
        if (quad) then
          write (*, '(ES46.35E4)') x16(1:n)
        else
          write (*, '(ES26.16E4)') x8(1:n)
        end if
      case ('I')
        write (*, '(I0)') iv(1:n)
      case ('L')
        write (*, '(L1)') lv(1:n)
      case ('A')
        write (*, '(A)') ('[' // cv(i) // ']', i = 1, n)
      end select
    end if
  end subroutine

end program format_oracle
