# Sample English lexicon: rewrite rules applied to the text before it is
# spoken. One rule per line: a kind letter (lower case: case sensitive,
# upper case: case insensitive) with a priority, a TAB, a regular
# expression, a TAB, and the replacement ("\1" inserts group 1).
# Lower priorities apply first.
A10	\bASAP\b	as soon as possible
A10	\betc\.	et cetera
A10	\be\.g\.	for example
A10	\bi\.e\.	that is
a20	\bDr\. ([A-Z])	Doctor \1
a20	\bLorvane\b	Lor vane
