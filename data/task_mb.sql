-- The task file template data/task_mb.tsk_: one task and its rules travel in a copy of it.
.read tasklib.sql
.read rules.sql
.read taskopts.sql
