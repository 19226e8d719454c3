# Type stubs of the extension module _tovrel. Each class declares its own
# properties; the classes share only the shape of a property declaration.
from collections.abc import Sequence
from typing import Any, Literal, SupportsIndex, TypedDict, TypeVar, final, type_check_only

__all__ = [
    "Schema",
    "Tovrel",
    "ValidationResult",
    "ValidationDiagnostic",
    "CypherGenerator",
    "QueryInfo",
    "parse_query",
]

# A property list may be any sequence of str except a str itself (lists and
# tuples in practice); binding it to a type variable lets dicts declared with
# list or tuple values pass, although dict values are invariant.
_NodeProps = TypeVar("_NodeProps", bound=Sequence[str])
_RelProps = TypeVar("_RelProps", bound=Sequence[str])

@type_check_only
class _SchemaDict(TypedDict):
    nodes: dict[str, list[str]]
    relationships: dict[str, tuple[str, str, list[str]]]

@type_check_only
class _DiagnosticDict(TypedDict):
    code: str
    code_name: str
    severity: Literal["error", "warning"]
    message: str
    suggestion_original: str | None
    suggestion_replacement: str | None
    suggestion_description: str | None
    position_line: int | None
    position_col: int | None

@type_check_only
class _ResultDict(TypedDict):
    is_valid: bool
    errors: list[str]
    syntax_errors: list[str]
    semantic_errors: list[str]
    warnings: list[str]
    fixed_query: str | None
    diagnostics: list[_DiagnosticDict]

@final
class Schema:
    def __new__(
        cls,
        nodes: dict[str, _NodeProps],
        relationships: dict[str, tuple[str, str, _RelProps]],
    ) -> Schema: ...
    @staticmethod
    def from_dict(d: _SchemaDict | dict[str, Any]) -> Schema:
        """Create a Schema from a plain Python dict (e.g. previously exported with ``to_dict()``).

        Example::

            d = {
                "nodes": {"Person": ["name", "age"], "Movie": ["title"]},
                "relationships": {"ACTED_IN": ("Person", "Movie", ["role"])},
            }
            schema = Schema.from_dict(d)
        """
    @staticmethod
    def from_json(json_str: str) -> Schema:
        """Deserialise a Schema from a JSON string produced by ``to_json()``.

        Example::

            json_str = schema.to_json()
            schema2 = Schema.from_json(json_str)
        """
    def node_labels(self) -> list[str]: ...
    def rel_types(self) -> list[str]: ...
    def has_node_label(self, label: str) -> bool: ...
    def has_rel_type(self, rel_type: str) -> bool: ...
    def node_properties(self, label: str) -> list[str]:
        """Return the list of properties declared for a node label."""
    def rel_properties(self, rel_type: str) -> list[str]:
        """Return the list of properties declared for a relationship type."""
    def rel_endpoints(self, rel_type: str) -> tuple[str, str] | None:
        """Return `(src_label, tgt_label)` for a relationship type, or None if unknown."""
    def to_dict(self) -> _SchemaDict:
        """Export the schema as a plain Python dict compatible with the Schema constructor."""
    def to_json(self) -> str:
        """Serialise the schema to a compact JSON string that ``from_json()`` reads back.

        Example::

            json_str = schema.to_json()
            assert Schema.from_json(json_str).to_dict() == schema.to_dict()
        """
    def merge(self, other: Schema) -> Schema:
        """Return a new Schema holding every label, relationship type and property of both schemas. A relationship type declared in both keeps this schema's endpoints.

        Example::

            merged = base.merge(extra)
            merged.node_labels()  # sorted union of both label lists
        """
    def to_prompt(self) -> str:
        """Render the schema as plain text for a language-model prompt, names sorted and padded to a column.

        Example::

            prompt = "Use this schema:\\n" + schema.to_prompt()
        """
    def to_markdown(self) -> str:
        """Render the schema as Markdown tables of labels and relationship types.

        Example::

            print(schema.to_markdown())
        """
    def to_cypher_context(self) -> str:
        """Render the schema as inline Cypher patterns such as ``(:Person)-[:KNOWS]->(:Person)``.

        Example::

            context = schema.to_cypher_context()
        """
    def __repr__(self) -> str: ...

@final
class Tovrel:
    def __new__(cls, schema: Schema) -> Tovrel: ...
    @property
    def schema(self) -> Schema:
        """The schema this validator was constructed with."""
    def validate(self, query: str) -> ValidationResult: ...
    def validate_batch(self, queries: Sequence[str]) -> list[ValidationResult]:
        """Validate multiple queries at once and return one ``ValidationResult`` per query.

        The queries are validated in parallel on a pool of worker threads, and the
        Python GIL is released for the duration of the batch, so other Python
        threads (for example an asyncio event loop) are not blocked meanwhile.
        """
    def __repr__(self) -> str: ...

@final
class ValidationResult:
    @property
    def is_valid(self) -> bool: ...
    @property
    def errors(self) -> list[str]:
        """All errors (syntax + semantic) combined."""
    @property
    def syntax_errors(self) -> list[str]:
        """Parse/syntax errors only."""
    @property
    def semantic_errors(self) -> list[str]:
        """Schema-level semantic errors only."""
    @property
    def warnings(self) -> list[str]:
        """Advisory warnings (not errors — query still runs, but may be slow or incorrect)."""
    @property
    def fixed_query(self) -> str | None:
        """Auto-corrected query when all errors are fixable, or None."""
    @property
    def diagnostics(self) -> list[ValidationDiagnostic]:
        """Structured diagnostics with error codes, suggestions, and positions."""
    def to_dict(self) -> _ResultDict:
        """Return the result as a plain Python dict."""
    def to_json(self) -> str:
        """Return the result as a compact JSON string."""
    def __bool__(self) -> bool: ...
    def __len__(self) -> int: ...
    def __repr__(self) -> str: ...

@final
class ValidationDiagnostic:
    @property
    def code(self) -> str:
        """Short error code (e.g. "E201")."""
    @property
    def code_name(self) -> str:
        """Human-readable code name (e.g. "UnknownNodeLabel")."""
    @property
    def severity(self) -> Literal["error", "warning"]:
        """"error" or "warning"."""
    @property
    def message(self) -> str:
        """Full human-readable message."""
    @property
    def suggestion_original(self) -> str | None:
        """Original text fragment to replace, or None."""
    @property
    def suggestion_replacement(self) -> str | None:
        """Suggested replacement text, or None."""
    @property
    def suggestion_description(self) -> str | None:
        """Human-readable description of the suggestion, or None."""
    @property
    def position_line(self) -> int | None:
        """1-based line number (parse errors only), or None."""
    @property
    def position_col(self) -> int | None:
        """1-based column number (parse errors only), or None."""
    def to_dict(self) -> _DiagnosticDict: ...
    def __repr__(self) -> str: ...

@final
class CypherGenerator:
    def __new__(cls, schema: Schema, seed: SupportsIndex | None = None) -> CypherGenerator: ...
    def generate(self, query_type: str) -> str: ...
    def generate_batch(self, query_type: str, n: SupportsIndex) -> list[str]:
        """Generate *n* queries of the given type in a single call.

        Equivalent to calling :meth:`generate` *n* times but avoids per-call
        Python overhead.

        Parameters
        ----------
        query_type:
            One of the types returned by :meth:`supported_types`.
        n:
            Number of queries to generate.

        Returns
        -------
        list[str]
            Generated Cypher query strings.

        Raises
        ------
        ValueError
            If *query_type* is not supported.
        """
    @staticmethod
    def supported_types() -> list[str]: ...
    def __repr__(self) -> str: ...

@final
class QueryInfo:
    """Information extracted from a parsed query without a schema."""

    @property
    def is_valid(self) -> bool:
        """True if the query is syntactically valid."""
    @property
    def errors(self) -> list[str]:
        """Syntax error messages (empty if valid)."""
    @property
    def labels_used(self) -> list[str]:
        """Node labels referenced in the query."""
    @property
    def rel_types_used(self) -> list[str]:
        """Relationship types referenced in the query."""
    @property
    def properties_used(self) -> list[str]:
        """Property keys accessed in the query (e.g. ``["name", "age"]``)."""
    def __bool__(self) -> bool: ...
    def __repr__(self) -> str: ...

def parse_query(query: str) -> QueryInfo:
    """Parse a Cypher query and return structural information without requiring a schema.

    Example::

        info = parse_query("MATCH (p:Person)-[:ACTED_IN]->(m:Movie) RETURN p.name")
        info.is_valid        # True
        info.labels_used     # ["Movie", "Person"]
        info.rel_types_used  # ["ACTED_IN"]
        info.properties_used # ["name"]
    """
