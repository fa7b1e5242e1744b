#!/usr/bin/perl
# Runs a program as a job of its own in the foreground of the terminal, as a shell with job
# control would, but never takes the terminal back while it is stopped: its process group is
# not orphaned, so a suspend signal stops it as it would under an interactive shell, and a
# continue from outside (kill -CONT) finds it still in the foreground. Exits with its status,
# 128 + the signal's number when a signal ended it.
#   run_as_job.pl PROGRAM [ARGUMENT...]
use strict;
use warnings;
use POSIX qw(setpgid tcsetpgrp getpgrp);

my $pid = fork() // die "fork: $!";
if ($pid == 0) {
    setpgid(0, 0) or die "setpgid: $!";
    # The terminal is this group's before the program starts, or its first touch of the
    # terminal would stop it as a background job.
    $SIG{TTOU} = 'IGNORE';
    open(my $tty, '+<', '/dev/tty') or die "/dev/tty: $!";
    tcsetpgrp(fileno($tty), $$) or die "tcsetpgrp: $!";
    close($tty);
    $SIG{TTOU} = 'DEFAULT';
    exec { $ARGV[0] } @ARGV or die "exec $ARGV[0]: $!";
}
waitpid($pid, 0);  # a stop is not an end: only the end is waited for
my $status = $?;
$SIG{TTOU} = 'IGNORE';
if (open(my $tty, '+<', '/dev/tty')) { tcsetpgrp(fileno($tty), getpgrp()); }
exit(($status & 127) ? 128 + ($status & 127) : $status >> 8);
